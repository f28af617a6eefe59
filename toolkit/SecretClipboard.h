#pragma once

#include <QString>

#include <chrono>

// The clipboard as a place for passwords. A password copied there carries the hint that clipboard
// managers and history tools take as "do not keep this" (x-kde-passwordManagerHint: secret), and it
// is taken off the clipboard again after a while and when the application quits, unless the user
// has put something else there meanwhile. Neither the text nor anything about it is logged.
namespace SecretClipboard {

// How long a copied password stays on the clipboard.
inline constexpr std::chrono::milliseconds keptFor = std::chrono::seconds(30);

// Puts `text` on the clipboard as a secret, to be taken off again after keptFor or on quitting.
// Empty text copies nothing.
void copy(const QString& text);

// Takes the password copied last off the clipboard now, if the clipboard still holds it; a clipboard
// the user has filled with something else since is left as it is.
void forget();

// Tests wait for a shorter time than keptFor; zero or less sets keptFor again.
void setKeptForInTests(std::chrono::milliseconds delay);

} // namespace SecretClipboard
