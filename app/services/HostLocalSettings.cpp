#include "services/HostLocalSettings.h"

#include "services/LocalStorage.h"

namespace {

QString keyOf(const QString& hostId, const char* field)
{
    return QStringLiteral("hostLocal/%1/%2").arg(hostId, QLatin1String(field));
}

void put(const QString& key, const QString& value)
{
    if (value.isEmpty())
        LocalStorage::prefs().remove(key);
    else
        LocalStorage::prefs().setString(key, value);
}

} // namespace

HostLocalSettings HostLocalSettings::load(const QString& hostId)
{
    const LocalStorage& prefs = LocalStorage::prefs();
    return HostLocalSettings{prefs.getString(keyOf(hostId, "keyFile")).value_or(QString()),
                             prefs.getString(keyOf(hostId, "agentSocket")).value_or(QString())};
}

void HostLocalSettings::save(const QString& hostId, const HostLocalSettings& settings)
{
    put(keyOf(hostId, "keyFile"), settings.keyFile);
    put(keyOf(hostId, "agentSocket"), settings.agentSocket);
}

void HostLocalSettings::forget(const QString& hostId)
{
    save(hostId, HostLocalSettings{});
}
