#pragma once
// How a server reaches the user-interface thread for work whose result it needs (the
// discovery reply, an admin call): `job` runs there in turn with the received payloads, then
// `done(ran)` follows from any thread; ran is false when the job was dropped because the
// servers stop. Never blocks the caller.
#include <functional>

using TUiJobSubmit =
    std::function<void(std::function<void()> job, std::function<void(bool ran)> done)>;
