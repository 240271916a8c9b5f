#pragma once
// The program's side of the browser page (client/web/web_page.js): the text that input
// methods and on-screen keyboards insert without key events reaches the focused text field,
// and the page hears when the focus moves into a text field or out of it, so that its
// hidden field takes the keyboard; the emoji that Qt's fonts in a page lack are drawn; the
// program's files outlive the page.
// Built only for the browser.

namespace vorta::web {

// Before the application object: Qt's own input context of the page stays out, since it
// would take the focus from the page's field and keeps only the last letter of an insert.
void prepare_platform();

// After the application object: adds the emoji font the build carries (tools/web cuts it out
// of Noto Color Emoji), and follows the focus for the page.
void add_fonts();
// The program's data folder (the offline game's logs and its sound setting) lives in the
// browser's storage: read back at start, written back every few seconds.
// After the application has its name, which names the folder.
void keep_files();
void follow_text_focus();

} // namespace vorta::web
