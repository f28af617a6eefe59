/*
 * Reads every product's stored seats and free seats together with its installations on existing
 * machines, and judges licence compliance from them. One shared reader turns the selected rows
 * into Product values. It works out counted, meaning Seats minus installations, only when Seats
 * holds a whole number. The over-installed, drifted and not-a-number judgements, and the texts
 * built from them, all rest on that counted value.
 */
#include "inventory/Licences.h"

#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"
#include "store/WholeNumber.h"

#include <memory>

namespace Licences {

namespace {

QString numbered(const QString& number, const char* one, const char* many)
{
    // Singular only for the exact text "1": 1 gives "1 seat", 5 gives "5 seats".
    return QStringLiteral("%1 %2").arg(number, QLatin1StringView(number == QLatin1String("1") ? one : many));
}

QString numbered(qint64 number, const char* one, const char* many)
{
    return numbered(QString::number(number), one, many);
}

} // namespace

bool Product::drifted() const
{
    if (!counted)
        return false;
    // The comparison is textual and counted is plain decimal. A stored "3" against a counted "2"
    // therefore drifts, and stored text with no leading whole number always drifts.
    const std::optional<QString> stored = WholeNumber::leading(seatsAvailable);
    return !stored || *stored != *counted;
}

QString Product::problems() const
{
    // With no count nothing else can be judged, so this text stands alone.
    if (seatsNotANumber())
        return QStringLiteral("Seats is not a number");
    QStringList lines;
    if (overInstalled())
        lines.append(QStringLiteral("%1 over the %2")
                         .arg(numbered(counted->mid(1), "installation", "installations"),
                              // The seats hold a whole number here, or nothing would be counted.
                              numbered(*WholeNumber::leading(seats), "seat", "seats")));
    if (drifted())
        lines.append(QStringLiteral("stored %1, counted %2")
                         .arg(seatsAvailable.trimmed().isEmpty() ? QStringLiteral("nothing") : seatsAvailable)
                         .arg(*counted));
    return lines.join(QLatin1Char('\n'));
}

QString Product::status() const
{
    if (!counted)
        return QStringLiteral("unknown");
    if (overInstalled() && drifted())
        return QStringLiteral("Over-installed, drifted");
    if (overInstalled())
        return QStringLiteral("Over-installed");
    if (drifted())
        return QStringLiteral("Drifted");
    return QStringLiteral("OK");
}

namespace {

// The rows below are ID_Software, Product, Version, SerialNum, Seats, SeatsAvailable, installations.
std::optional<QList<Product>> read(std::unique_ptr<ResultSet> rows)
{
    if (!rows)
        return std::nullopt;
    QList<Product> out;
    for (; !rows->eof(); rows->moveNext()) {
        // Field positions are 1-based. The seventh column is the installation count, which is zero
        // when no link row matched.
        Product p{rows->fieldAt(1),
                  rows->fieldAt(2),
                  rows->fieldAt(3),
                  rows->fieldAt(4),
                  rows->fieldAt(5),
                  rows->fieldAt(6),
                  rows->fieldAt(7).toLongLong(),
                  std::nullopt};
        // Only a whole-number Seats gets a count. Any other text leaves counted empty, which marks
        // the product as Seats not a number.
        if (const std::optional<QString> seats = WholeNumber::leading(p.seats))
            p.counted = SeatCount::plus(*seats, -p.installations);
        out.append(std::move(p));
    }
    return out;
}

} // namespace

std::optional<QList<Product>> products(Database& db)
{
    // Installations on machines that exist, counted in one pass over the link table; a row whose
    // machine is gone is an orphan for the check, not an installation.
    return read(db.select(QStringLiteral(
        "SELECT s.ID_Software, s.Product, s.Version, s.SerialNum, s.Seats, s.SeatsAvailable, coalesce(c.n, 0) "
        "FROM Software s LEFT JOIN (SELECT l.ID_Software AS id, count(*) AS n FROM MachineSoftware l NOT INDEXED "
        "JOIN Machines m ON m.ID_Machine = l.ID_Machine GROUP BY l.ID_Software) c ON c.id = s.ID_Software "
        "ORDER BY s.ID_Software")));
}

std::optional<std::optional<Product>> product(Database& db, const QString& key)
{
    // One product's installations through the link table's index, counted as above.
    std::optional<QList<Product>> found = read(db.select(
        QStringLiteral("SELECT s.ID_Software, s.Product, s.Version, s.SerialNum, s.Seats, s.SeatsAvailable, "
                       "(SELECT count(*) FROM MachineSoftware l JOIN Machines m ON m.ID_Machine = l.ID_Machine "
                       "WHERE l.ID_Software = s.ID_Software) "
                       "FROM Software s WHERE s.ID_Software = ?"),
        {key}));
    // An outer nothing is a database error, while an empty inner optional is a key that names no
    // product.
    if (!found)
        return std::nullopt;
    if (found->isEmpty())
        return std::optional<Product>{};
    return std::optional<Product>{found->takeFirst()};
}

std::optional<QHash<QString, Product>> productsByKey(Database& db)
{
    std::optional<QList<Product>> all = products(db);
    if (!all)
        return std::nullopt;
    QHash<QString, Product> byKey;
    byKey.reserve(all->size());
    // Keys come from ID_Software; if two rows shared one, the later row would replace the earlier.
    for (Product& p : *all)
        byKey.insert(p.key, std::move(p));
    return byKey;
}

QString summary(qint64 products, qint64 overInstalled)
{
    // Only the product count is worded for singular or plural; the over-installed count stays a
    // bare number.
    return QStringLiteral("%1, %2 over-installed").arg(numbered(products, "product", "products")).arg(overInstalled);
}

} // namespace Licences
