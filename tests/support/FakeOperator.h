#pragma once
#include "service/SoapTransport.h"
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// One plain HTTP request to a local test server: a GET, or a POST of JSON
// when PostJson is given. True for a 200 answer; Status gets the status.
bool LocalHttpCall(const QByteArray& Url, const QByteArray* PostJson, QByteArray& Answer, long* Status = nullptr);

// Starts the local operator stand-in (tools/fake-operator/fake_operator.py)
// over real TLS for one test and stops it again (SIGTERM by process id, then
// wait). The test certificates are generated once per test process into a
// temporary folder with tools/fake-operator/make-certs.sh.
class TFakeOperator {
public:
    enum TCert { CertGood, CertExpired, CertWrongHost, CertUnknownCa };

    // Default account of the stand-in.
    static constexpr const char* Mobile = "20202020";
    static constexpr const char* Password = "hemmelig";   // plain; the service stores its MD5
    static QByteArray PasswordMd5();

    explicit TFakeOperator(TCert Cert = CertGood, const QStringList& ExtraArgs = {});
    ~TFakeOperator();
    TFakeOperator(const TFakeOperator&) = delete;
    TFakeOperator& operator=(const TFakeOperator&) = delete;

    bool Started() const { return FPort > 0 && FControlPort > 0; }
    QString Error() const { return FError; }
    int Port() const { return FPort; }
    int ControlPort() const { return FControlPort; }
    qint64 Pid() const { return FProcess.processId(); }

    // Host "localhost", the port, the test CA; the product's time-outs.
    TEndpoint Endpoint() const;

    // POST /control with a JSON object; returns the answer body (empty on failure).
    QByteArray Control(const QByteArray& Json) const;
    // Every request the stand-in received: request line, headers and body, raw.
    QList<QByteArray> Requests() const;
    // GET /state (JSON).
    QByteArray State() const;
    // TLS handshakes the stand-in completed since it started or was reset:
    // the connections made to it. -1 when it cannot be asked.
    int Handshakes() const;

    // The folder with the generated certificates (ca.pem, server.pem ...).
    static QString CertDir();
    static QString ToolsDir();

private:
    QProcess FProcess;
    int FPort = 0;
    int FControlPort = 0;
    QString FError;
};
