#pragma once

class QLabel;
class QTabWidget;

// What assistive technology needs beyond Qt's own description of the widgets.
namespace Accessibility {

// Describes every Window as a window, with its title, and every value label as text (see
// showsValue). Safe to call more than once; the Window constructor calls it.
void install();

// `label` shows a value (a record's key, say) under the name of its caption: a screen reader is told
// the caption as its name and reads the value as its text, instead of the caption alone. Call it
// before naming the label: Qt describes a widget once, at the first change it reports.
void showsValue(QLabel* label);

// Names each page of `tabs` after its tab, so that a screen reader says which page it is in. The
// tabs themselves are read as "... page": Qt names the row of tabs after the tab on show, and a
// control on a page may well have that tab's caption as its name ("Notes").
void nameTabPages(QTabWidget* tabs);

} // namespace Accessibility
