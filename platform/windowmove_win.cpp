/*
 * Hands a native window handle to removeMoveCommand; zero gives false without the call.
 */
#include "platform/windowmove.h"

#include "platform/winapi_win.h"

bool forbidWindowMove(quintptr nativeWindow)
{
    return nativeWindow && removeMoveCommand(reinterpret_cast<void *>(nativeWindow));
}
