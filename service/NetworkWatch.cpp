#include "service/NetworkWatch.h"
#include <QNetworkInformation>

namespace {
// The platform's own backend first (NetworkManager on Linux, which needs its
// service on the system bus), else the one GLib gives, which works without it.
QNetworkInformation* LoadNetworkInformation()
{
    if (QNetworkInformation* Info = QNetworkInformation::instance()) return Info;
    if (QNetworkInformation::loadDefaultBackend() || QNetworkInformation::loadBackendByName(u"glib"))
        return QNetworkInformation::instance();
    return nullptr;
}
}

TNetworkWatch::TNetworkWatch(QObject* Parent)
    : QObject(Parent)
{
}

void TNetworkWatch::Start()
{
    if (FStarted) return;
    FStarted = true;
    QNetworkInformation* Info = LoadNetworkInformation();
    if (!Info) return;
    using R = QNetworkInformation::Reachability;
    // Unknown counts as reachable: only a network seen away and then back
    // is news, never the first report of a backend that has just loaded.
    FOnline = Info->reachability() == R::Online || Info->reachability() == R::Unknown;
    connect(Info, &QNetworkInformation::reachabilityChanged, this, [this](R Now) {
        if (Now == R::Unknown) return;
        const bool Was = FOnline;
        FOnline = Now == R::Online;
        if (FOnline && !Was) emit Online();
    });
}

QString TNetworkWatch::Backend() const
{
    const QNetworkInformation* Info = FStarted ? QNetworkInformation::instance() : nullptr;
    return Info ? Info->backendName() : QString();
}
