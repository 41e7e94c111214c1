/*
 * Takes the move function out of an X11 window's Motif hints while keeping the other hints.
 * forbidWindowMove first makes sure that there is a real xcb connection and a window manager that
 * copes with the change, then reads the present hints, spells out the allowed functions without
 * move and writes all five values back. The queries wait for the server's reply; the final write
 * does not.
 */
#include "platform/windowmove.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The Motif window manager hints: flags, functions, decorations, input mode, status.
constexpr std::uint32_t hintsFunctions = 1u << 0;
constexpr std::uint32_t functionAll = 1u << 0;
constexpr std::uint32_t functionResize = 1u << 1;
constexpr std::uint32_t functionMove = 1u << 2;
constexpr std::uint32_t functionMinimize = 1u << 3;
constexpr std::uint32_t functionMaximize = 1u << 4;
constexpr std::uint32_t functionClose = 1u << 5;
constexpr std::uint32_t everyFunction
        = functionResize | functionMove | functionMinimize | functionMaximize | functionClose;

// xcb hands out replies from malloc, so they must go back through free and not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create a missing name, so XCB_ATOM_NONE comes back only when the
    // request itself fails.
    const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The name the running window manager gives itself, empty when none says.
QByteArray windowManagerName(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> holder(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
    // One window id is 4 bytes; a property that is not set has length 0 and stops here, before the
    // value is read.
    if (!holder || xcb_get_property_value_length(holder.get()) != 4)
        return {};
    const auto wm = *static_cast<const xcb_window_t *>(xcb_get_property_value(holder.get()));
    // The length counts units of 4 bytes, so at most 256 bytes of the name are read. If the window
    // is gone there is no reply, and the name stays empty.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, wm, name, utf8, 0, 64), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

bool forbidWindowMove(quintptr nativeWindow)
{
    // Null without an application object or on a platform other than X11.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !nativeWindow)
        return false;
    // The offscreen platform answers for X11 too, without a connection.
    xcb_connection_t *connection = x11->connection();
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const auto id = xcb_window_t(nativeWindow);
    const xcb_atom_t hintsAtom = atom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE)
        return false;
    // Openbox cannot maximize a window that may not be moved: it would un-maximize the game.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen && windowManagerName(connection, screen->root) == "Openbox")
        return false;

    // What the toolkit set (the decorations it chose stay), with the functions spelt out.
    std::array<std::uint32_t, 5> hints{};
    const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, id, hintsAtom, hintsAtom, 0, 5);
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
            xcb_get_property_reply(connection, cookie, nullptr));
    // A window without the property answers with format 0 and no type; the hints then stay all
    // zero.
    if (reply && reply->format == 32 && reply->type == hintsAtom) {
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        // A shorter property leaves the remaining values zero, and a longer one cannot run past
        // the array.
        for (int i = 0; i < count && i < 5; ++i)
            hints[std::size_t(i)] = values[i];
    }
    // Without the functions flag nothing is restricted, so the list starts from everything.
    std::uint32_t functions = everyFunction;
    if (hints[0] & hintsFunctions) {
        // "All" turns the bits that follow it into the ones left out.
        functions = hints[1] & functionAll ? everyFunction & ~hints[1] : hints[1];
    }
    hints[0] |= hintsFunctions;
    // The "all" bit must go too, or the list would be read as exclusions. With all five functions
    // allowed, 62 becomes 58; with "all" and maximize set (17), the step above gives 46 and this
    // one 42.
    hints[1] = functions & ~functionMove & ~functionAll;
    // The whole property is replaced, which is why the values read above are written along with
    // the changed ones.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32, 5,
                        hints.data());
    // xcb only queues the request; the flush sends it. No answer is awaited, so true means sent,
    // not obeyed.
    xcb_flush(connection);
    return true;
}
