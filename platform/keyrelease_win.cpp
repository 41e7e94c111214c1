#include "platform/keyrelease.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <bitset>

#include <windows.h>

namespace {

// Sees each key message before the toolkit and keeps which keys it saw go down and not up.
class LostReleaseWatch : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG &msg = *static_cast<const MSG *>(message);
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        if (!down && msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP)
            return false;
        const std::size_t key = msg.wParam & 0xff;
        if (!down) {
            m_down[key] = false;
            return false;
        }
        // Bit 30: the key was down before this message; clear, this is a new press.
        const bool wasDown = (msg.lParam & (LPARAM(1) << 30)) != 0;
        if (!wasDown && m_down[key]) {
            m_down[key] = false;
            // The same key's release, as the system would have sent it: scan code, extended and
            // context bits kept, previous state and transition set.
            const LPARAM release = (msg.lParam & LPARAM(0x21ff0000)) | LPARAM(0xc0000001);
            SendMessageW(msg.hwnd, msg.message == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP, msg.wParam,
                         release);
        }
        m_down[key] = true;
        return false;
    }

private:
    std::bitset<256> m_down;
};

} // namespace

void watchLostKeyReleases()
{
    static LostReleaseWatch watch;
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
    installed = true;
}
