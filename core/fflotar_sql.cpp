// The main window's ad-hoc requests (adhocsql.h) and the two standard
// completions of statements.
#include "fflotar.h"

#include "appconfig.h"
#include "channel.h"

namespace flotar {

namespace {

const QString kExceptionPrefix = QStringLiteral("Exception: ");

} // namespace

// Ad-hoc requests always go to the configured port; a port given on the
// command line is for the long-lived workers' channels only.
void TFflotar::StartSqlQuery(const QString &sql, TBMDThread::SyncProc completion, SqlFailureProc failure)
{
    StartSqlRequest(this, PrepareCall(NewSqlLink(servicePort())), sql, QStringLiteral("data"), std::move(completion),
                    std::move(failure));
}

void TFflotar::StartSqlStatement(const QString &sql, TBMDThread::SyncProc completion)
{
    StartSqlRequest(this, PrepareCall(NewSqlLink(servicePort())), sql, QStringLiteral("sql"), std::move(completion));
}

void TFflotar::StatementFinished(TBMDThread *request)
{
    if (request->SqlR == QLatin1String("0"))
        return;
    showMessage(kExceptionPrefix + request->SqlR);
    StatementDone = 1;
    StatementDoneFuel = 1;
}

void TFflotar::DeleteFinished(TBMDThread *request)
{
    if (request->SqlR != QLatin1String("0"))
        showMessage(kExceptionPrefix + request->SqlR);
    StatementDone = 1;
    StatementDoneFuel = 1;
}

} // namespace flotar
