// Very long values in the Machines window, beside the raw SQLite work on the same row.
//
//   bench_longvalues [megabytes]      (default: 1)
//
// One machine holds that much text in its notes, then in every text column, once on one line and
// once in lines of 80 characters. With the window on screen and painted, it measures:
//   a) selecting that machine in the list until its record is shown, on the Hardware page and on
//      the Notes page, beside reading the row with SQLite;
//   b) on the Notes page, Edit Machine until the record is ready to type into, and Save with
//      nothing changed, with one short field changed and with a character added to the notes,
//      beside reading the row, or writing the notes, with SQLite.
// Each figure on one line is printed beside the same with lines of 80 characters. The goals, each
// under 100 ms: Edit and each Save with a long note, selecting a machine long in every column.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

QString longText(int characters, bool lineBreaks)
{
    QString text;
    text.reserve(characters);
    for (int i = 0; i < characters; ++i)
        text.append(lineBreaks && i % 81 == 80 ? QLatin1Char('\n') : QLatin1Char(char('a' + i % 26)));
    return text;
}

struct Figures
{
    double selectHardware = 0;
    double selectNotes = 0;
    double edit = 0;
    double saveUnchanged = 0;
    double saveOne = 0;
    double saveNotes = 0;
    double rawRead = 0;
    double rawWriteNotes = 0;
};

// Writes `text` into `columns` of machine 5 in one transaction, as a save of those fields does.
void rawWrite(sqlite3* db, const std::vector<std::string>& columns, const std::string& text)
{
    rawExec(db, "BEGIN IMMEDIATE");
    for (const std::string& column : columns) {
        const std::string sql = "UPDATE Machines SET \"" + column + "\" = ? WHERE ID_Machine = 5";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(statement) != SQLITE_DONE)
            qFatal("raw write failed: %s", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    rawExec(db, "COMMIT");
}

Figures measure(App& application, int characters, bool lineBreaks, bool everyColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    buildInventory(path, 10);
    const QString text = longText(characters, lineBreaks);
    std::vector<std::string> longColumns;
    {
        Database db;
        db.setFile(path);
        db.createOrOpen();
        auto columns = db.select(QStringLiteral("SELECT name FROM pragma_table_info('Machines')"));
        for (; columns && !columns->eof(); columns->moveNext()) {
            const QString column = columns->fieldAt(1);
            if (column != QLatin1String("ID_Machine") && (everyColumn || column == QLatin1String("Notes"))) {
                db.execute(
                    QStringLiteral("UPDATE Machines SET %1 = ? WHERE ID_Machine = 5").arg(quoteIdentifier(column)),
                    {text});
                longColumns.push_back(column.toStdString());
            }
        }
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (!application.openDatabaseFile(path))
        qFatal("cannot open the inventory");

    Figures figures;
    ui::winMachines& window = winMachines();
    window.resize(window.size());
    QCoreApplication::processEvents();
    ListBox& list = window.machineList();
    auto& tabs = *window.findChild<QTabWidget*>(QStringLiteral("tabMachineDetail"));
    auto& notes = *window.findChild<TextArea*>(QStringLiteral("edfMachineNotes"));
    const auto settle = [&] {
        QCoreApplication::processEvents();
        window.repaint();
    };
    const auto select = [&](int row) {
        list.setSelectedRow(row);
        settle();
    };

    figures.rawRead = bestOf(10, [&] { rawSelect(raw, "SELECT * FROM Machines WHERE ID_Machine= ?", "5"); });
    const std::string bytes = text.toStdString();
    const std::string notesAdded = bytes + "!";
    figures.rawWriteNotes = bestOf(5, [&] { rawWrite(raw, {"Notes"}, notesAdded); });
    rawWrite(raw, {"Notes"}, bytes);

    for (int page : {0, 4}) {
        tabs.setCurrentIndex(page);
        double& shown = page ? figures.selectNotes : figures.selectHardware;
        shown = 1e300;
        for (int i = 0; i < 5; ++i) {
            select(0); // another, short machine first, so that each run shows the long one afresh
            shown = std::min(shown, bestOf(1, [&] { select(4); }));
        }
    }

    // Everything below happens on the Notes page, as a user reading the long note sees it.
    tabs.setCurrentIndex(4);
    enum class Change
    {
        Nothing,
        OneField,
        Notes
    };
    const auto editAndSave = [&](Change change, double* edit) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            select(0);
            select(4);
            const double editing = bestOf(1, [&] {
                window.pshEditMachine_Action();
                settle();
            });
            if (edit)
                *edit = std::min(*edit, editing);
            if (change == Change::OneField)
                window.findChild<TextField*>(QStringLiteral("edfHD"))->setEditedText(QStringLiteral("2 TB"));
            if (change == Change::Notes) {
                QTextCursor cursor = notes.textCursor();
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(QStringLiteral("!"));
            }
            best = std::min(best, bestOf(1, [&] {
                                window.pshSave_Action();
                                settle();
                            }));
            if (change == Change::Notes)
                rawWrite(raw, {"Notes"}, bytes);
        }
        return best;
    };
    figures.edit = 1e300;
    figures.saveUnchanged = editAndSave(Change::Nothing, &figures.edit);
    figures.saveOne = editAndSave(Change::OneField, &figures.edit);
    figures.saveNotes = editAndSave(Change::Notes, nullptr);
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sqlite3_close(raw);
    return figures;
}

// A figure on one line beside the same in lines of 80 and the raw SQLite work; `goal` marks the
// figures that should stay under 100 ms.
void print(const char* what, double oneLine, double lines, double raw, const char* rawName, bool goal)
{
    const char* verdict = "";
    if (goal)
        verdict = oneLine < 100 ? "   goal < 100 ms: met" : "   goal < 100 ms: MISSED";
    std::printf("  %-44s %9.2f ms   in lines of 80 %8.2f ms   %s %7.2f ms%s\n", what, oneLine, lines, rawName, raw,
                verdict);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int characters = static_cast<int>(megabytes * 1e6);
    for (bool everyColumn : {false, true}) {
        const Figures one = measure(application, characters, false, everyColumn);
        const Figures lines = measure(application, characters, true, everyColumn);
        std::printf("%.1f MB on one line in %s\n", characters / 1e6, everyColumn ? "every text column" : "the notes");
        // The goals: Edit and Save of a long note on the Notes page, selecting a machine that is
        // long in every column.
        const bool notes = !everyColumn;
        print("a) select it, Hardware page", one.selectHardware, lines.selectHardware, one.rawRead, "raw read ",
              everyColumn);
        print("a) select it, Notes page", one.selectNotes, lines.selectNotes, one.rawRead, "raw read ", everyColumn);
        print("b) Edit, Notes page", one.edit, lines.edit, one.rawRead, "raw read ", notes);
        print("b) Save, nothing changed, Notes page", one.saveUnchanged, lines.saveUnchanged, one.rawRead, "raw read ",
              notes);
        print("b) Save, one short field changed, Notes page", one.saveOne, lines.saveOne, one.rawRead, "raw read ",
              notes);
        print("b) Save, a character added to the notes", one.saveNotes, lines.saveNotes, one.rawWriteNotes, "raw write",
              notes);
        std::fflush(stdout);
    }
    return 0;
}
