#include "client/services/auth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace vorta::services {
namespace {

const QString token_key = QStringLiteral("auth/token");
const QString user_key = QStringLiteral("auth/user");
constexpr QFileDevice::Permissions owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file carries a bearer token: make sure it exists with owner-only rights before
// the settings store rewrites it. The store writes through a temporary file that it
// renames over the old one and gives the old file's rights, so the token is never
// readable by others, not even for a moment.
bool prepare_private_file(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly, owner_only)) return false;
        f.close();
    }
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (f.permissions() & others) return f.setPermissions(owner_only);
    return true;
}

} // namespace

Auth::Auth(QString cfg_path, QObject* parent) : Auth(std::move(cfg_path), can_read, parent) {}

Auth::Auth(QString cfg_path, const ReadCheck& readable, QObject* parent)
    : QObject(parent), _cfg_path(std::move(cfg_path)) {
    load(readable);
}

bool Auth::can_read(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QString Auth::default_cfg_path() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/auth.cfg");
}

void Auth::load(const ReadCheck& readable) {
    if (!readable(_cfg_path)) return;
    QSettings s(_cfg_path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) return;
    _token = s.value(token_key).toString();
    // The record is stored as one JSON text; anything else reads as an empty record.
    const QJsonDocument doc = QJsonDocument::fromJson(s.value(user_key).toString().toUtf8());
    _user = doc.isObject() ? doc.object() : QJsonObject{};
}

void Auth::save() const {
    if (!prepare_private_file(_cfg_path)) return;
    QSettings s(_cfg_path, QSettings::IniFormat);
    // Rewrite the whole file, so no key of an earlier sign-in survives.
    s.clear();
    s.setValue(token_key, _token);
    s.setValue(user_key, QString::fromUtf8(QJsonDocument(_user).toJson(QJsonDocument::Compact)));
    s.sync();
}

void Auth::login_as(const QString& token, const QJsonObject& user) {
    _token = token;
    _user = user;
    save();
    emit changed();
}

bool Auth::refresh_user(const QJsonObject& user) {
    const QString id = UserRecord{user}.id();
    if (!is_logged_in() || id.isEmpty() || id != user_record().id() || user == _user) return false;
    _user = user;
    save();
    emit changed();
    return true;
}

void Auth::logout() {
    _token.clear();
    _user = QJsonObject{};
    save();
    emit changed();
}

} // namespace vorta::services
