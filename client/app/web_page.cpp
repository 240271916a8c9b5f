#include "web_page.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QObject>
#include <QStandardPaths>
#include <QtDebug>
#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <string>

// clang-format off
// The folder mounted from the browser's IndexedDB and read back; what the program writes
// there reaches the browser's storage every few seconds, and when the page is hidden or
// left (a phone that sleeps, a closed tab).
EM_JS(void, keep_folder, (const char* path), {
    const dir = UTF8ToString(path);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    const sync = (load) => FS.syncfs(load, (e) => { if (e) console.warn("files: " + e); });
    sync(true);
    setInterval(() => sync(false), 3000);
    addEventListener("pagehide", () => sync(false));
    document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") sync(false);
    });
});
// clang-format on

namespace vorta::web {

namespace {

bool takes_text(QObject* object) {
    if (!object) return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// Text from the page: `commit` goes into the focused field, `preedit` is the word an input
// method is still composing, shown in the field until it is committed or replaced.
void input_text(const std::string& commit, const std::string& preedit) {
    QObject* target = QGuiApplication::focusObject();
    if (!takes_text(target)) return;
    QInputMethodEvent event(QString::fromStdString(preedit), {});
    event.setCommitString(QString::fromStdString(commit));
    QCoreApplication::sendEvent(target, &event);
}

void tell_page(bool editing) {
    const emscripten::val page = emscripten::val::global("window");
    if (page["vortaTextFocus"].isUndefined()) return;
    page.call<void>("vortaTextFocus", editing);
}

} // namespace

void prepare_platform() {
    // A name no input context plugin has: Qt then makes none.
    qputenv("QT_IM_MODULE", "vorta-page");
}

void keep_files() {
    const QByteArray dir =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toUtf8();
    keep_folder(dir.constData());
}

void add_fonts() {
    const QString emoji = QStringLiteral(":/web/emoji.ttf");
    if (QFile::exists(emoji) && QFontDatabase::addApplicationFont(emoji) < 0)
        qWarning().noquote() << QStringLiteral("font not loaded: ") + emoji;
}

void follow_text_focus() {
    QObject::connect(qGuiApp, &QGuiApplication::focusObjectChanged, qGuiApp,
                     [](QObject* object) { tell_page(takes_text(object)); });
}

} // namespace vorta::web

EMSCRIPTEN_BINDINGS(vorta_web_page) {
    emscripten::function("vortaInputText", &vorta::web::input_text);
}
