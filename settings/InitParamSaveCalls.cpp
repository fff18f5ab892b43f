/*
 * Runs the updates that follow a confirmed save, taking the slots in a fixed order from one shared
 * object, which is created on its first use.
 */
#include "settings/InitParamSaveCalls.h"

void InitParamSaveCalls::CallAll() const
{
    for (const std::function<void()>* call : {&UpdateTurretAngleState, &UpdateTitleText, &UpdateParamMenuItemStates,
                                              &SelectPumpingItemSet, &RedrawDeviceInfo, &ReloadDeviceInfo,
                                              &EnableValveSignedRows, &ShowPage44FullItemSet})
        if (*call)
            (*call)();
}

InitParamSaveCalls& InitParamSavedUpdates()
{
    static InitParamSaveCalls calls;
    return calls;
}
