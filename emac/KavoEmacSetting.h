#pragma once
// Ethernet adapter settings (C functions exported by KavoEmacSetting).
