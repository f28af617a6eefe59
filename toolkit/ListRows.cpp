#include "toolkit/ListRows.h"

#include "store/WholeNumber.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>

namespace {

// What the filter compares: the text decomposed (NFKD), its marks dropped, then case-folded, so that
// "garcia" finds "García". Shown and stored text never changes; only this copy is folded.
QString searchForm(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            if (!QChar::isMark(QChar::surrogateToUcs4(c, decomposed.at(i + 1))))
                bare.append(c).append(decomposed.at(i + 1));
            ++i;
        } else if (!c.isMark()) {
            bare.append(c);
        }
    }
    return bare.toCaseFolded();
}

bool isAscii(std::string_view cell)
{
    unsigned char any = 0;
    for (const char c : cell)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Appends the search form of one cell and the NUL that ends it. ASCII text, nearly every cell of an
// inventory, folds byte by byte; anything else goes through Qt's Unicode normalization and folding.
void appendFolded(std::string& out, std::string_view cell)
{
    const size_t at = out.size();
    if (isAscii(cell)) {
        out.resize(at + cell.size() + 1);
        char* to = out.data() + at;
        for (size_t i = 0; i < cell.size(); ++i) {
            const auto c = static_cast<unsigned char>(cell[i]);
            // A NUL inside a cell must not end it here: it becomes 0x01, which no one types.
            to[i] = static_cast<char>(c == 0 ? 1 : c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
        }
        to[cell.size()] = '\0';
        return;
    }
    const QByteArray folded = searchForm(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()))).toUtf8();
    out.append(folded.constData(), static_cast<size_t>(folded.size()));
    std::replace(out.begin() + static_cast<ptrdiff_t>(at), out.end(), '\0', '\1');
    out.push_back('\0');
}

bool contains(std::string_view haystack, const std::string& word)
{
    return memmem(haystack.data(), haystack.size(), word.data(), word.size()) != nullptr;
}

} // namespace

ListRows::ListRows(int columns)
{
    clear(columns);
}

void ListRows::clear(int columns)
{
    m_text = TextRows(columns);
    m_folded = {};
    m_foldedStart = {0};
    m_order = {};
}

void ListRows::setRows(TextRows rows)
{
    const int columns = columnCount();
    if (rows.columnCount() == columns) {
        m_text = std::move(rows);
    } else {
        m_text = TextRows(columns);
        m_text.reserve(static_cast<size_t>(rows.rowCount()), 0);
        for (qsizetype row = 0; row < rows.rowCount(); ++row) {
            m_text.beginRow();
            for (int column = 0; column < columns; ++column)
                m_text.appendCell(column < rows.columnCount() ? rows.cell(row, column) : std::string_view());
        }
    }
    m_text.squeeze();
    const size_t count = static_cast<size_t>(m_text.rowCount());
    m_folded = {};
    m_folded.reserve(m_text.textSize() + count * static_cast<size_t>(columns));
    m_foldedStart.assign(1, 0);
    m_foldedStart.reserve(count + 1);
    for (size_t row = 0; row < count; ++row)
        foldRow(static_cast<qsizetype>(row));
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), 0u);
}

void ListRows::foldRow(qsizetype storageRow)
{
    for (int column = 0; column < columnCount(); ++column)
        appendFolded(m_folded, m_text.cell(storageRow, column));
    m_foldedStart.push_back(m_folded.size());
}

void ListRows::appendStorage(const std::vector<std::string_view>& cells)
{
    m_text.appendRow(cells);
    foldRow(m_text.rowCount() - 1);
}

void ListRows::append(const QStringList& cells)
{
    std::vector<QByteArray> utf8;
    for (int column = 0; column < columnCount(); ++column)
        utf8.push_back(column < cells.size() ? cells.at(column).toUtf8() : QByteArray());
    std::vector<std::string_view> views;
    for (const QByteArray& cell : utf8)
        views.emplace_back(cell.constData(), static_cast<size_t>(cell.size()));
    appendStorage(views);
    m_order.push_back(static_cast<std::uint32_t>(m_text.rowCount() - 1));
}

void ListRows::setText(qsizetype row, int column, const QString& text)
{
    // The row is stored anew with the changed cell; its old bytes stay until the next refill.
    std::vector<std::string> copies;
    for (int i = 0; i < columnCount(); ++i) {
        if (i == column) {
            const QByteArray utf8 = text.toUtf8();
            copies.emplace_back(utf8.constData(), static_cast<size_t>(utf8.size()));
        } else {
            copies.emplace_back(bytes(row, i));
        }
    }
    appendStorage({copies.begin(), copies.end()});
    m_order[static_cast<size_t>(row)] = static_cast<std::uint32_t>(m_text.rowCount() - 1);
}

void ListRows::remove(qsizetype row)
{
    m_order.erase(m_order.begin() + row);
}

std::vector<std::uint32_t> ListRows::sort(int column, bool descending)
{
    struct Key
    {
        std::string_view folded;
        qint64 number;
        bool isNumber;
    };
    const size_t rows = m_order.size();
    std::vector<Key> keys(rows);
    // The list orders by case alone: an ASCII cell's search form is exactly that, any other cell's
    // key is its text case-folded, made here.
    std::deque<std::string> caseFolded;
    for (size_t row = 0; row < rows; ++row) {
        const std::string_view cell = bytes(static_cast<qsizetype>(row), column);
        Key& key = keys[row];
        if (isAscii(cell)) {
            std::string_view folded = foldedRow(m_order[row]);
            for (int skip = 0; skip < column; ++skip)
                folded.remove_prefix(folded.find('\0') + 1);
            key.folded = folded.substr(0, folded.find('\0'));
        } else {
            QByteArray folded =
                QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())).toCaseFolded().toUtf8();
            folded.replace('\0', '\1');
            key.folded = caseFolded.emplace_back(folded.constData(), static_cast<size_t>(folded.size()));
        }
        const std::optional<qint64> number = WholeNumber::alone(cell);
        key.isNumber = number.has_value();
        key.number = number.value_or(0);
    }
    // The keys side by side, so that the sort reads one short stretch of memory rather than wide rows.
    size_t keyBytes = 0;
    for (const Key& key : keys)
        keyBytes += key.folded.size();
    std::string packed;
    packed.reserve(keyBytes);
    for (Key& key : keys) {
        const size_t at = packed.size();
        packed.append(key.folded);
        key.folded = {packed.data() + at, key.folded.size()};
    }
    std::vector<std::uint32_t> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    // Whole numbers by value ("9" before "10") and before text; text by its folded form, which orders
    // as a comparison without regard to case does.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys[descending ? b : a];
        const Key& y = keys[descending ? a : b];
        if (x.isNumber != y.isNumber)
            return x.isNumber;
        if (x.isNumber)
            return x.number < y.number;
        return x.folded < y.folded;
    });
    std::vector<std::uint32_t> stored(rows);
    for (size_t row = 0; row < rows; ++row)
        stored[row] = m_order[order[row]];
    m_order = std::move(stored);
    return order;
}

ListRows::Words ListRows::filterWords(const QString& text)
{
    Words words;
    for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QByteArray folded = searchForm(word).toUtf8();
        folded.replace('\0', '\1');
        // A word of marks alone has nothing left to look for.
        if (!folded.isEmpty())
            words.emplace_back(folded.constData(), static_cast<size_t>(folded.size()));
    }
    return words;
}

bool ListRows::narrows(const Words& narrower, const Words& wider)
{
    return std::all_of(wider.begin(), wider.end(), [&](const std::string& word) {
        return std::any_of(narrower.begin(), narrower.end(),
                           [&](const std::string& longer) { return longer.find(word) != std::string::npos; });
    });
}

bool ListRows::matches(qsizetype row, const Words& words) const
{
    const std::string_view folded = foldedRow(storage(row));
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) { return contains(folded, word); });
}

std::vector<std::uint32_t> ListRows::match(const Words& words, const std::vector<std::uint32_t>* within) const
{
    std::vector<std::uint32_t> found;
    if (within) {
        for (const std::uint32_t row : *within) {
            if (matches(row, words))
                found.push_back(row);
        }
        return found;
    }
    const size_t rows = m_order.size();
    if (words.empty()) {
        found.resize(rows);
        std::iota(found.begin(), found.end(), 0u);
        return found;
    }
    // One pass over all folded text for the first word, jumping to the next row at each hit; the
    // other words are looked for only in the rows that hold the first.
    const size_t stored = static_cast<size_t>(m_text.rowCount());
    std::vector<std::uint8_t> hit(stored, 0);
    const std::string& first = words.front();
    const char* const base = m_folded.data();
    const size_t size = m_folded.size();
    size_t at = 0;
    size_t row = 0;
    while (at < size) {
        const void* next = memmem(base + at, size - at, first.data(), first.size());
        if (!next)
            break;
        const size_t position = static_cast<size_t>(static_cast<const char*>(next) - base);
        // The stored row holding `position`: gallop from the last one, then halve.
        size_t low = row;
        size_t step = 1;
        while (low + step < stored && m_foldedStart[low + step] <= position) {
            low += step;
            step *= 2;
        }
        const auto end = m_foldedStart.begin() + static_cast<ptrdiff_t>(std::min(low + step, stored));
        row = static_cast<size_t>(std::upper_bound(m_foldedStart.begin() + static_cast<ptrdiff_t>(low), end, position) -
                                  m_foldedStart.begin()) -
              1;
        hit[row] = 1;
        at = m_foldedStart[row + 1];
    }
    const Words others(words.begin() + 1, words.end());
    for (size_t position = 0; position < rows; ++position) {
        if (hit[m_order[position]] && (others.empty() || matches(static_cast<qsizetype>(position), others)))
            found.push_back(static_cast<std::uint32_t>(position));
    }
    return found;
}

std::vector<int> ListRows::columnsHolding(qsizetype row, const Words& words) const
{
    std::vector<int> columns(words.size(), -1);
    std::string_view folded = foldedRow(storage(row));
    for (int column = 0; column < columnCount() && !folded.empty(); ++column) {
        const size_t end = folded.find('\0');
        const std::string_view cell = folded.substr(0, end);
        for (size_t word = 0; word < words.size(); ++word) {
            if (columns[word] < 0 && contains(cell, words[word]))
                columns[word] = column;
        }
        folded.remove_prefix(std::min(folded.size(), end + 1));
    }
    return columns;
}

std::optional<std::pair<qsizetype, qsizetype>> ListRows::find(const QString& text, const std::string& word)
{
    // The text folded a character at a time, each folded byte remembering the character it came from.
    std::string folded;
    std::vector<qsizetype> from;
    std::vector<qsizetype> width;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype size =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QByteArray utf8 = QStringView(text).mid(i, size).toUtf8();
        appendFolded(folded, {utf8.constData(), static_cast<size_t>(utf8.size())});
        folded.pop_back(); // the NUL that ends a cell
        from.resize(folded.size(), i);
        width.resize(folded.size(), size);
        i += size;
    }
    if (word.empty())
        return std::nullopt;
    const size_t at = std::string_view(folded).find(word);
    if (at == std::string_view::npos)
        return std::nullopt;
    const size_t last = at + word.size() - 1;
    return std::make_pair(from[at], from[last] + width[last] - from[at]);
}

size_t ListRows::byteSize() const
{
    return m_text.byteSize() + m_folded.capacity() + m_foldedStart.capacity() * sizeof(std::uint64_t) +
           m_order.capacity() * sizeof(std::uint32_t);
}
