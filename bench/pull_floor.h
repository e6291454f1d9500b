// The floor of taking a pull's answer in: a plain parse of the answer and plain upserts of its tasks in one
// transaction, on a file with the tables, indexes and settings the program uses, without any of the pull's rules.
#pragma once

#include "data/app_db_rows.h"
#include "data/schema.h"
#include "data/sqlite.h"

#include <QElapsedTimer>

#include <simdjson.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace wb::bench {

class PullFloor
{
public:
    // Opens (creating) the file at `path` with the program's tables.
    explicit PullFloor(const std::string& path)
    {
        m_db.open(path);
        m_db.exec("PRAGMA journal_mode = WAL");
        m_db.exec("PRAGMA synchronous = FULL");
        for (const schema::Table& t : schema::tables())
            m_db.exec(schema::createTableSql(t));
        for (const std::string& sql : schema::indexStatements())
            m_db.exec(sql);
        m_db.exec("PRAGMA foreign_keys = ON");
        // Where each column's value comes from, worked out once: the answer's key, and what a missing value binds.
        for (const schema::Column& c : schema::table("tasks").columns) {
            const std::string name = c.name;
            Column column{name == "server_id"        ? "id"
                          : name == "earned_seconds" ? "total_seconds"
                                                     : name,
                          Missing::null};
            if (name == "pending" || name == "v")
                column.missing = Missing::zero;
            else if (name == "description")
                column.missing = Missing::empty;
            else if (name == "urgency")
                column.missing = Missing::one;
            else if (name == "total_seconds" || name == "earned_seconds")
                column.missing = Missing::zeroReal;
            m_plan.push_back(std::move(column));
        }
        m_upsert = dbrows::upsertSql("tasks");
    }

    SqliteConnection& db() { return m_db; }
    const std::string& upsertSql() const { return m_upsert; }

    // Milliseconds to parse `body` and upsert its tasks in one transaction.
    double run(const std::string& body)
    {
        QElapsedTimer t;
        t.start();
        // The fastest plain reading: simdjson's document, its values bound straight from it.
        simdjson::dom::parser parser;
        simdjson::dom::array tasks;
        if (parser.parse(body)["tasks"].get(tasks) != simdjson::SUCCESS)
            std::abort();
        m_db.exec("BEGIN IMMEDIATE");
        SqliteStatement st(m_db, m_upsert);
        for (const simdjson::dom::element task : tasks) {
            for (std::size_t c = 0; c < m_plan.size(); ++c) {
                const int at = static_cast<int>(c) + 1;
                simdjson::dom::element value;
                if (task[m_plan[c].key].get(value) != simdjson::SUCCESS || value.is_null()) {
                    switch (m_plan[c].missing) {
                    case Missing::null:
                        st.bindNull(at);
                        break;
                    case Missing::zero:
                        st.bind(at, std::int64_t{0});
                        break;
                    case Missing::empty:
                        st.bindText(at, std::string_view(""));
                        break;
                    case Missing::one:
                        st.bind(at, 1.0);
                        break;
                    case Missing::zeroReal:
                        st.bind(at, 0.0);
                        break;
                    }
                } else if (value.is_string()) {
                    st.bindText(at, value.get_string().value_unsafe());
                } else if (value.is_int64()) {
                    st.bind(at, value.get_int64().value_unsafe());
                } else {
                    st.bind(at, value.get_double().value_unsafe());
                }
            }
            st.step();
            st.reset();
        }
        m_db.exec("COMMIT");
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    }

private:
    enum class Missing
    {
        null,
        zero,
        empty,
        one,
        zeroReal,
    };
    struct Column
    {
        std::string key;
        Missing missing;
    };
    SqliteConnection m_db;
    std::vector<Column> m_plan;
    std::string m_upsert;
};

} // namespace wb::bench
