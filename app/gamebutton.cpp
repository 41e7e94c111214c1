#include "app/gamebutton.h"

#include "app/keptlooks.h"

#include <QDataStream>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include <utility>

namespace {

// A fill whose clip gives the raster engine fewer rows than this stays on the painting thread;
// more rows are split over Qt's thread pool, and waking it costs more than these few pixels.
constexpr int rowsPerPiece = 64;
constexpr std::size_t lookCount = 4;

// Pieces of region that each cover at most rowsPerPiece rows of rectangles.
QList<QRegion> inPieces(const QRegion &region)
{
    QList<QRegion> pieces;
    QRegion piece;
    int rows = 0;
    for (const QRect &rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += rowsPerPiece) {
            const QRect part(rect.left(), top, rect.width(),
                             qMin(rowsPerPiece, rect.bottom() - top + 1));
            if (rows + part.height() > rowsPerPiece && !piece.isEmpty()) {
                pieces.append(piece);
                piece = QRegion();
                rows = 0;
            }
            piece += part;
            rows += part.height();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace

GameButton::GameButton(QWidget *parent) : QToolButton(parent) { }

QStyleOptionToolButton GameButton::shownOption() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return option;
}

bool GameButton::keepsLook()
{
    const Look *look = find(lookKey(shownOption(), devicePixelRatioF()));
    return look && look->usable;
}

void GameButton::paintEvent(QPaintEvent *event)
{
    const QStyleOptionToolButton option = shownOption();
    const qreal ratio = devicePixelRatioF();
    // At a fractional ratio the button's edge shares device pixels with what lies beside it.
    if (ratio != qRound(ratio) || !KeptLooks::kept(KeptLooks::ButtonLooks)) {
        QToolButton::paintEvent(event);
        return;
    }
    const QByteArray key = lookKey(option, ratio);
    const Look *look = find(key);
    if (look && look->usable) {
        paintKept(*look, option, ratio);
        return;
    }
    QToolButton::paintEvent(event);
    // A look already tried and found wanting is not tried again.
    if (look || !(QRegion(rect()) - event->region()).isEmpty())
        return;

    // What was just painted, as the window's backing store holds it.
    QPainter probe(this);
    const QPaintDevice *device = probe.paintEngine() ? probe.paintEngine()->paintDevice() : nullptr;
    probe.end();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *store = static_cast<const QImage *>(device);
    const QPoint at = mapTo(window(), QPoint(0, 0)) * int(ratio);
    const QRect area(at, size() * int(ratio));
    if (store->depth() != 32 || !store->rect().contains(area))
        return;
    m_pending = {key, store->copy(area)};
    m_pending.second.setDevicePixelRatio(1);
    // After the frame: the player sees the button first. The look painted last is learnt.
    if (!std::exchange(m_learnPosted, true))
        QTimer::singleShot(0, this, [this] { learn(); });
}

// Everything QToolButton paints from: its style option, the style and the device.
QByteArray GameButton::lookKey(const QStyleOptionToolButton &option, qreal ratio) const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << quint64(quintptr(style())) << ratio << logicalDpiX() << logicalDpiY()
        << quint32(option.state) << qint32(option.direction) << option.rect
        << option.palette.cacheKey() << qint32(option.palette.currentColorGroup())
        << option.font.key() << option.text << option.icon.cacheKey() << option.iconSize
        << qint32(option.toolButtonStyle) << qint32(option.arrowType) << qint32(option.features)
        << qint32(option.subControls) << qint32(option.activeSubControls) << option.pos;
    return key;
}

GameButton::Look *GameButton::find(const QByteArray &key)
{
    const auto found = std::find_if(m_looks.begin(), m_looks.end(),
                                    [&key](const Look &look) { return look.key == key; });
    if (found == m_looks.end())
        return nullptr;
    std::rotate(m_looks.begin(), found, found + 1);
    return &m_looks.front();
}

void GameButton::paintKept(const Look &look, const QStyleOptionToolButton &option, qreal ratio)
{
    QPainter painter(this);
    // The pieces are in device pixels; what is drawn in them is not.
    const auto inEach = [&](const QList<QRegion> &pieces, const auto &draw) {
        for (const QRegion &piece : pieces) {
            painter.save();
            painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            painter.setClipRegion(piece, Qt::IntersectClip);
            draw();
            painter.restore();
        }
    };
    inEach(look.solid, [&] {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), look.pixels);
    });
    inEach(look.edge, [&] {
        painter.resetTransform();
        paintPanel(painter, option);
    });
}

// The panel alone, as the style's tool button draws it first, under the focus frame and the
// label.
void GameButton::paintPanel(QPainter &painter, const QStyleOptionToolButton &option) const
{
    QStyle *shown = style();
    QStyle::State flags = option.state & ~QStyle::State_Sunken;
    if ((flags & QStyle::State_AutoRaise)
        && (!(flags & QStyle::State_MouseOver) || !(flags & QStyle::State_Enabled)))
        flags &= ~QStyle::State_Raised;
    if ((option.state & QStyle::State_Sunken) && (option.activeSubControls & QStyle::SC_ToolButton))
        flags |= QStyle::State_Sunken;
    if (!(option.subControls & QStyle::SC_ToolButton)
        || !(flags & (QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised)))
        return;
    QStyleOption tool = option;
    tool.rect = shown->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    tool.state = flags;
    shown->drawPrimitive(QStyle::PE_PanelButtonTool, &tool, &painter, this);
}

// The button drawn off screen over a plain background, whole or only its panel.
QImage GameButton::drawnOver(const QColor &background, const QStyleOptionToolButton &option,
                             QImage::Format format, bool panelOnly) const
{
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * int(ratio), format);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    image.fill(background);
    {
        QStylePainter painter(&image, const_cast<GameButton *>(this));
        if (panelOnly)
            paintPanel(painter, option);
        else
            painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    image.setDevicePixelRatio(1);
    return image;
}

// A look is kept if, drawn off screen, it gave the screen's pixels wherever the background does
// not show through, and only its panel shows where the background does.
void GameButton::learn()
{
    m_learnPosted = false;
    const auto [key, onScreen] = std::exchange(m_pending, {});
    const QStyleOptionToolButton option = shownOption();
    if (lookKey(option, devicePixelRatioF()) != key || find(key))
        return;
    const QImage::Format format = onScreen.format();
    const QImage black = drawnOver(Qt::black, option, format, false);
    const QImage white = drawnOver(Qt::white, option, format, false);
    const QImage panelBlack = drawnOver(Qt::black, option, format, true);
    const QImage panelWhite = drawnOver(Qt::white, option, format, true);

    Look look;
    look.key = key;
    bool faithful = black.size() == onScreen.size();
    QList<QRect> solid;
    for (int y = 0; faithful && y < black.height(); ++y) {
        const auto *overBlack = reinterpret_cast<const quint32 *>(black.constScanLine(y));
        const auto *overWhite = reinterpret_cast<const quint32 *>(white.constScanLine(y));
        const auto *panelOverBlack = reinterpret_cast<const quint32 *>(panelBlack.constScanLine(y));
        const auto *panelOverWhite = reinterpret_cast<const quint32 *>(panelWhite.constScanLine(y));
        const auto *shown = reinterpret_cast<const quint32 *>(onScreen.constScanLine(y));
        int runStart = -1;
        for (int x = 0; x <= black.width(); ++x) {
            const bool isSolid = x < black.width() && overBlack[x] == overWhite[x];
            if (x < black.width()) {
                faithful = isSolid
                        ? overBlack[x] == shown[x]
                        : overBlack[x] == panelOverBlack[x] && overWhite[x] == panelOverWhite[x];
                if (!faithful)
                    break;
            }
            if (isSolid && runStart < 0)
                runStart = x;
            if (!isSolid && runStart >= 0) {
                solid.append(QRect(runStart, y, x - runStart, 1));
                runStart = -1;
            }
        }
    }
    if (faithful) {
        QRegion solidRegion;
        solidRegion.setRects(solid.constData(), int(solid.size()));
        look.pixels = onScreen;
        look.solid = inPieces(solidRegion);
        look.edge = inPieces(QRegion(onScreen.rect()) - solidRegion);
        look.usable = true;
    }
    m_looks.insert(m_looks.begin(), std::move(look));
    if (m_looks.size() > lookCount)
        m_looks.pop_back();
}
