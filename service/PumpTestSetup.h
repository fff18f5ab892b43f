#pragma once
// How the commissioning test joins the program: the test log at start-up and the work the run
// page hosts for it (the finishing chord, the server link's timers).

// Opens the test log and puts its stored values back, in pump-test mode only.
void StartPumpTestLog();
// Puts the commissioning routines into the run page's hooks and the decoder's seams.
void InstallPumpTestHooks();

class CRunPageDlg;
// The run page's timer 104: ends the commissioning test for good when F1 and F2 were held.
void FinishPumpTest(CRunPageDlg& page);
