#include "app/qtbuttonpictures.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

#include <algorithm>
#include <array>

QIcon qtButtonPicture(QStyle::StandardPixmap which, const QStyleOption *option)
{
#if defined(Q_OS_WIN)
    // Windows draws its own.
    Q_UNUSED(which);
    Q_UNUSED(option);
    return {};
#else
    struct Picture
    {
        QStyle::StandardPixmap which;
        const char *file; // the files' common name in Qt's resources
        std::array<int, 3> sizes; // in the files' names
        std::array<const char *, 3> themeNames; // what an icon theme may offer in its place
    };
    static const Picture pictures[] = {
            {QStyle::SP_DialogOkButton,
             "standardbutton-ok",
             {16, 32, 128},
             {"dialog-ok", "dialog-ok-apply", nullptr}},
            {QStyle::SP_DialogCancelButton,
             "standardbutton-cancel",
             {16, 32, 128},
             {"dialog-cancel", "process-stop", nullptr}},
            {QStyle::SP_DialogYesButton,
             "standardbutton-yes",
             {16, 32, 128},
             {"dialog-ok", "dialog-yes", nullptr}},
            {QStyle::SP_DialogNoButton,
             "standardbutton-no",
             {16, 32, 128},
             {"dialog-cancel", "dialog-no", "process-stop"}},
            {QStyle::SP_ToolBarHorizontalExtensionButton,
             "toolbar-ext-h",
             {8, 16, 32},
             {nullptr, nullptr, nullptr}},
    };
    const auto picture = std::find_if(std::begin(pictures), std::end(pictures),
                                      [which](const Picture &p) { return p.which == which; });
    if (picture == std::end(pictures))
        return {};
    const bool rightToLeft
            = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    if (rightToLeft)
        return {};
    if (QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty()) {
        for (const char *name : picture->themeNames) {
            if (name && QIcon::hasThemeIcon(QLatin1String(name)))
                return {};
        }
    }
    QIcon icon;
    for (const int size : picture->sizes) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                    .arg(QLatin1String(picture->file))
                                    .arg(size),
                            "png");
        // Only the reader named: no plugin is asked.
        reader.setAutoDetectImageFormat(false);
        QImage image;
        // A file missing (another Qt): the style reads them its own way.
        if (!reader.read(&image))
            return {};
        // At the file's own size, as the style's icon has it once drawn: some of Qt's files are a
        // pixel short of the size they are named for.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
#endif
}
