#pragma once
// Certificates for tests, made with the openssl program in a scratch folder: certificate
// authorities and server certificates they sign (or that sign themselves), valid for two
// days or already expired. Every file is PEM; `name.pem` is the certificate, `name.key`
// its key and `name.bundle.pem` both in one file, as haproxy reads them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vorta::testing {

class TestPki {
public:
    explicit TestPki(const QString& dir) : _dir(dir) {}

    static QString openssl() { return QStandardPaths::findExecutable(QStringLiteral("openssl")); }

    QString cert(const QString& name) const { return _dir.filePath(name + QStringLiteral(".pem")); }
    QString key(const QString& name) const { return _dir.filePath(name + QStringLiteral(".key")); }
    QString bundle(const QString& name) const {
        return _dir.filePath(name + QStringLiteral(".bundle.pem"));
    }
    // What the last failed step said.
    const QString& error() const { return _error; }

    bool make_ca(const QString& name) {
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", key(name), "-out", cert(name), "-days", "2", "-subj",
                    "/CN=Vorta test CA " + name, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
               write_bundle(name);
    }

    // A server certificate for `alt_name` ("IP:127.0.0.1", "DNS:oyun.example"), signed by
    // the authority `ca`, or by itself when `ca` is empty; a negative `days` makes one
    // that has already expired.
    bool make_server(const QString& name, const QString& ca, const QString& alt_name,
                     int days = 2) {
        const QString subject = QStringLiteral("/CN=") + alt_name.section(QLatin1Char(':'), 1);
        const QString extensions = _dir.filePath(name + QStringLiteral(".ext"));
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write ") + extensions);
        ext.write(QStringLiteral(
                      "subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                      .arg(alt_name)
                      .toUtf8());
        ext.close();
        if (ca.isEmpty())
            return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-keyout", key(name), "-out", cert(name), "-days",
                        QString::number(days), "-subj", subject, "-addext",
                        "subjectAltName=" + alt_name}) &&
                   write_bundle(name);
        const QString request = _dir.filePath(name + QStringLiteral(".csr"));
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key(name), "-out", request, "-subj", subject}) &&
               run({"x509", "-req", "-in", request, "-CA", cert(ca), "-CAkey", key(ca),
                    "-set_serial", QString::number(++_serial), "-out", cert(name), "-days",
                    QString::number(days), "-extfile", extensions}) &&
               write_bundle(name);
    }

private:
    bool fail(const QString& why) {
        _error = why;
        return false;
    }
    bool run(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(openssl(), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return fail(QStringLiteral("openssl %1: %2")
                            .arg(args.join(u' '), QString::fromUtf8(p.readAll())));
        return true;
    }
    bool write_bundle(const QString& name) {
        QFile c(cert(name)), k(key(name)), b(bundle(name));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly) ||
            !b.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write ") + bundle(name));
        b.write(c.readAll() + k.readAll());
        return true;
    }

    QDir _dir;
    QString _error;
    int _serial = 1000;
};

} // namespace vorta::testing
