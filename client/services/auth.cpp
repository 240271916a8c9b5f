#include "client/services/auth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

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

#ifdef Q_OS_WASM
// In a browser page a file lives in the page's memory only and is gone with a reload: the
// sign-in is kept in the browser's own storage instead, which Qt's native settings use
// there, under the file's name. The section and the keys stay the same.
constexpr bool page_storage = true;
std::unique_ptr<QSettings> open_store(const QString& path) {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("vorta"), QFileInfo(path).completeBaseName());
}
#else
constexpr bool page_storage = false;
std::unique_ptr<QSettings> open_store(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}
#endif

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
    if (!page_storage && !readable(_cfg_path)) return;
    const auto store = open_store(_cfg_path);
    QSettings& s = *store;
    if (s.status() != QSettings::NoError) return;
    _token = s.value(token_key).toString();
    // The record is stored as one JSON text; anything else reads as an empty record.
    const QJsonDocument doc = QJsonDocument::fromJson(s.value(user_key).toString().toUtf8());
    _user = doc.isObject() ? doc.object() : QJsonObject{};
}

void Auth::save() const {
    if (!page_storage && !prepare_private_file(_cfg_path)) return;
    const auto store = open_store(_cfg_path);
    QSettings& s = *store;
    // Rewrite the whole store, so no key of an earlier sign-in survives. Key by key rather
    // than clear(): Qt 6.4's clear() of the browser's storage walks the keys by position while
    // it removes them, and fails on the positions it has emptied.
    for (const QString& key : s.allKeys())
        s.remove(key);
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
