#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

// Starts the local stand-in of the maker's update site
// (tools/fake-operator/update_site.py, plain HTTP on 127.0.0.1) for one test
// and stops it again (SIGTERM by process id, then wait).
class TUpdateSite {
public:
    TUpdateSite();
    ~TUpdateSite();
    TUpdateSite(const TUpdateSite&) = delete;
    TUpdateSite& operator=(const TUpdateSite&) = delete;

    bool Started() const { return FPort > 0; }
    QString Error() const { return FError; }
    int Port() const { return FPort; }
    // "127.0.0.1:<port>", what the program takes as the maker's host.
    QByteArray Host() const;
    // "http://127.0.0.1:<port>" + Path.
    QByteArray Url(const QByteArray& Path = "/zaridude.php?OldVer=0.30") const;

    // POST /_control with a JSON object; false when the site did not take it.
    bool Control(const QByteArray& Json) const;
    // The request line and headers of every check the site received.
    QList<QByteArray> Requests() const;

private:
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};
