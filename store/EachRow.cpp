/*
 * Adapts a plain callback to the row sink that Database::run feeds. A local Visit passes each
 * row's cells on and ignores the column description, and eachRow returns what run returns.
 */
#include "store/EachRow.h"

#include "store/Backend.h"
#include "store/Database.h"

namespace {
class Visit : public store_detail::RowSink
{
public:
    explicit Visit(const std::function<void(const std::vector<std::string_view>& cells)>& visit) : m_visit(visit) {}
    void columns(const QStringList&, const QString&, int) override {}
    void row(const std::vector<std::string_view>& cells) override { m_visit(cells); }

private:
    // Held by reference: the callback belongs to eachRow's caller and outlives the sink, which
    // lives only for one run call.
    const std::function<void(const std::vector<std::string_view>& cells)>& m_visit;
};
} // namespace

bool eachRow(Database& db, const QString& sql, const QStringList& values,
             const std::function<void(const std::vector<std::string_view>& cells)>& visit)
{
    Visit sink(visit);
    return db.run(sql, values, &sink);
}
