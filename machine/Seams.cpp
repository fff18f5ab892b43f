/*
 * Keeps one replaceable routine for each upward call, with a fallback where none is installed.
 * Each caller loads the pointer once into a local, then tests and calls that copy, so a setter on
 * another thread cannot change it between test and call.
 */
#include "machine/Seams.h"

#include "machine/ServerTime.h"
#include "platform/Kernel.h"

namespace {
Relaxed<BoomFrameHandler> g_boomFrameHandler;
Relaxed<ServerTimeSource> g_serverTimeSource;
Relaxed<WaterRecordStore> g_waterRecordStore;
}  // namespace

void SetBoomFrameHandler(BoomFrameHandler handler) { g_boomFrameHandler = handler; }
void SetServerTimeSource(ServerTimeSource source) { g_serverTimeSource = source; }
void SetWaterRecordStore(WaterRecordStore store) { g_waterRecordStore = store; }

DWORD GetServerTime()
{
    if (ServerTimeSource source = g_serverTimeSource)
        return source();
    return ServerTimeBase.SecondsAt(GetTickCount());
}

void PassFrameToBoomRecorder(const CAN_FRAME& frame)
{
    if (BoomFrameHandler handler = g_boomFrameHandler)
        handler(frame);
}

void StoreWaterTestRecord(const WaterLogRecord& record)
{
    if (WaterRecordStore store = g_waterRecordStore)
        store(record);
}
