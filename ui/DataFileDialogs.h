#pragma once

#include "toolkit/Dialogs.h"

#include <QString>
#include <QStringList>

namespace ui {

// The file dialogs for the files the user writes and reads beside the inventories: exports, imports,
// reports as PDF. Each starts in the folder the user last chose such a file in, kept in the settings
// file from one run to the next (DataFiles until then, or when that folder has gone), and suggests a
// name that every desktop file system takes.

// `text` made a file name: the characters a file system refuses, and those that would name a
// folder, become dashes ("Machine Sheet: a/b" gives "Machine Sheet - a-b").
QString fileNameFrom(const QString& text);

// The folder the next file dialog starts in.
QString lastFileFolder();

// The save dialog, suggesting `name` made a file name with `extension` after it; the chosen path, or
// empty text when the user cancelled.
QString chooseFileToSave(const QString& title, const QString& prompt, const QString& name, const QString& extension);
// The open dialog for files of `type`; the chosen path, or empty text when the user cancelled.
QString chooseFileToOpen(const QString& title, const FileType& type);
// The same for several files at once; none when the user cancelled.
QStringList chooseFilesToOpen(const QString& title, const FileType& type);

} // namespace ui
