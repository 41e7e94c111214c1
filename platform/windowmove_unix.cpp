#include "platform/windowmove.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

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

// The X connection of the xcb platform; none on any other (the offscreen platform answers for
// X11 too, without a connection).
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return x11->connection();
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool forbidWindowMove(quintptr nativeWindow)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !nativeWindow)
        return false;
    const auto id = xcb_window_t(nativeWindow);
    const xcb_atom_t hintsAtom = atom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE)
        return false;
    // Openbox cannot maximize a window that may not be moved: it would un-maximize the game.
    const QByteArray manager = windowManagerName(connection, rootWindow(connection));
    if (manager == "Openbox")
        return false;

    // What the toolkit set (the decorations it chose stay), with the functions spelt out.
    std::array<std::uint32_t, 5> hints{};
    const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, id, hintsAtom, hintsAtom, 0, 5);
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
            xcb_get_property_reply(connection, cookie, nullptr));
    if (reply && reply->format == 32 && reply->type == hintsAtom) {
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < count && i < 5; ++i)
            hints[std::size_t(i)] = values[i];
    }
    std::uint32_t functions = everyFunction;
    if (hints[0] & hintsFunctions) {
        // "All" turns the bits that follow it into the ones left out.
        functions = hints[1] & functionAll ? everyFunction & ~hints[1] : hints[1];
    }
    hints[0] |= hintsFunctions;
    hints[1] = functions & ~functionMove & ~functionAll;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32, 5,
                        hints.data());
    // KWin reads the Motif functions only of a window that names no type of its own; without
    // one, it is a normal window all the same.
    if (manager == "KWin")
        xcb_delete_property(connection, id, atom(connection, "_NET_WM_WINDOW_TYPE"));
    xcb_flush(connection);
    return true;
}

namespace {

// The window manager's frame around the window: the window's ancestor just below the root, the
// window itself while no manager has taken it.
xcb_window_t frameOf(xcb_connection_t *connection, xcb_window_t window)
{
    for (;;) {
        const std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

// Follows the frame the window manager puts around the window, and tells of each of its moves.
class FrameWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameWatch(QWidget *window, QObject *owner, std::function<void(QPoint)> moved)
        : QObject(owner), m_window(window), m_moved(std::move(moved))
    {
        qApp->installNativeEventFilter(this);
    }
    ~FrameWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        xcb_connection_t *connection = x11Connection();
        if (type != "xcb_generic_event_t" || !connection)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const auto window = xcb_window_t(m_window->internalWinId());
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == window)
                follow(connection, window);
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window)
                follow(connection, window);
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (m_frame == XCB_WINDOW_NONE || m_frame == window || configure->window != m_frame)
                break;
            // A drag keeps the size; maximizing and restoring change it, and the window's state
            // may follow only a moment later.
            const QRect frame(configure->x, configure->y, configure->width, configure->height);
            const bool moved = frame.size() == m_frameGeometry.size()
                    && frame.topLeft() != m_frameGeometry.topLeft();
            const QPoint by = frame.topLeft() - m_frameGeometry.topLeft();
            m_frameGeometry = frame;
            if (moved)
                m_moved(by / m_window->devicePixelRatioF());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void follow(xcb_connection_t *connection, xcb_window_t window)
    {
        const xcb_window_t frame = frameOf(connection, window);
        if (frame == m_frame)
            return;
        m_frame = frame;
        m_frameGeometry = QRect();
        if (frame == window)
            return;
        // Our own interest in the frame, beside the manager's.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, &mask);
        const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
        if (geometry)
            m_frameGeometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    }

    QWidget *m_window;
    std::function<void(QPoint)> m_moved;
    xcb_window_t m_frame = XCB_WINDOW_NONE;
    QRect m_frameGeometry;
};

} // namespace

void WindowMoves::watchFrame(QWidget *window, QObject *owner, std::function<void(QPoint)> moved)
{
    if (x11Connection())
        new FrameWatch(window, owner, std::move(moved));
}

QPoint WindowMoves::place(const QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t root = connection ? rootWindow(connection) : xcb_window_t(XCB_WINDOW_NONE);
    const auto id = xcb_window_t(window->internalWinId());
    if (!connection || !id || root == XCB_WINDOW_NONE)
        return window->geometry().topLeft();
    const std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> reply(
            xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (!reply)
        return window->geometry().topLeft();
    const qreal ratio = window->devicePixelRatioF();
    return QPoint(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
}

void WindowMoves::putAt(QWidget *window, QPoint topLeft)
{
    xcb_connection_t *connection = x11Connection();
    const auto id = xcb_window_t(window->internalWinId());
    if (!connection || !id) {
        window->setGeometry(QRect(topLeft, window->geometry().size()));
        return;
    }
    // Straight to the window system: the toolkit may take the window for being there already,
    // when the manager moved it without a word, and then ask nothing. The toolkit gives its
    // windows static gravity, so these are the window's own coordinates, not its frame's.
    const qreal ratio = window->devicePixelRatioF();
    const std::uint32_t place[] = {std::uint32_t(qRound(topLeft.x() * ratio)),
                                   std::uint32_t(qRound(topLeft.y() * ratio))};
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(connection);
}

void WindowMoves::stop(const QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t root = connection ? rootWindow(connection) : xcb_window_t(XCB_WINDOW_NONE);
    const auto id = xcb_window_t(window->internalWinId());
    if (!connection || !id || root == XCB_WINDOW_NONE)
        return;
    // _NET_WM_MOVERESIZE with the cancel direction, from a normal application.
    constexpr std::uint32_t cancel = 11;
    constexpr std::uint32_t fromApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom(connection, "_NET_WM_MOVERESIZE");
    message.data.data32[2] = cancel;
    message.data.data32[4] = fromApplication;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}
