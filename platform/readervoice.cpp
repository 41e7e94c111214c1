#include "platform/readervoice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Orca's own voice settings run from 0 to 99, 50 by default.
constexpr double orcaDefaultRate = 50;

// Orca keeps its general settings and overrides them, key by key, with those of the profile it
// starts with.
QJsonValue orcaSetting(const QJsonObject &file, const QString &key)
{
    const QJsonObject general = file.value(QStringLiteral("general")).toObject();
    const QJsonArray starting = general.value(QStringLiteral("startingProfile")).toArray();
    const QString profile = starting.size() > 1 ? starting.at(1).toString()
                                                : QStringLiteral("default");
    const QJsonObject profiles = file.value(QStringLiteral("profiles")).toObject();
    const QJsonValue own = profiles.value(profile).toObject().value(key);
    return own.isUndefined() ? general.value(key) : own;
}

} // namespace

ReaderVoiceSettings orcaVoiceSettings(const QByteArray &settingsFile)
{
    ReaderVoiceSettings settings;
    const QJsonObject file = QJsonDocument::fromJson(settingsFile).object();
    const QJsonObject voice = orcaSetting(file, QStringLiteral("voices"))
                                      .toObject()
                                      .value(QStringLiteral("default"))
                                      .toObject();
    // As Orca turns its rate into the server's.
    const double rate = std::clamp(voice.value(QStringLiteral("rate")).toDouble(orcaDefaultRate),
                                   0.0, 99.0);
    settings.rate = int(2 * rate - 98);
    const QString module = orcaSetting(file, QStringLiteral("speechServerInfo")).toArray()
                                   .at(1)
                                   .toString();
    // The server's default synthesiser is no module of its own.
    if (module != QLatin1String("default"))
        settings.module = module.toUtf8();
    const QString name = voice.value(QStringLiteral("family")).toObject()
                                 .value(QStringLiteral("name"))
                                 .toString();
    // Orca lists the synthesiser's default voice by a name of its own, which it never sends.
    if (!name.endsWith(QLatin1String(" default voice")))
        settings.voiceName = name.toUtf8();
    return settings;
}
