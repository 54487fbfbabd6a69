#include "http_get.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tazel {

namespace {

// Qt reports an HTTP error status through the same channel as a broken connection. With a 4xx or
// 5xx status these codes mean only that status: the server answered, and its body is the page.
bool Is_Http_Status_Error(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

// The reasons a user meets, said plainly and with the host they concern; Qt's own texts for the
// rest.
std::string Failure_Reason(const QNetworkReply& reply, const QUrl& url) {
    const std::string host = url.host().toStdString();
    const std::string host_port =
        host + ":" + std::to_string(url.port(url.scheme() == "https" ? 443 : 80));
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
        return "the host name '" + host + "' does not resolve";
    case QNetworkReply::ConnectionRefusedError:
        return "connection refused by " + host_port + " (nothing listens there)";
    case QNetworkReply::RemoteHostClosedError:
        return host_port + " closed the connection without an answer";
    case QNetworkReply::TimeoutError:
        return "no answer from " + host_port + " in time";
    case QNetworkReply::SslHandshakeFailedError:
        return "TLS failure with " + host_port + ": " + reply.errorString().toStdString();
    case QNetworkReply::InsecureRedirectError:
        return "refused a redirect from https to plain http: " + url.toString().toStdString();
    case QNetworkReply::TooManyRedirectsError:
        return "too many redirects: " + url.toString().toStdString();
    default:
        return reply.errorString().toStdString();
    }
}

} // namespace

Http_Answer Http_Get(const std::string& url_text, std::chrono::milliseconds limit,
                     std::size_t max_bytes) {
    const QUrl url(QString::fromStdString(url_text));
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        throw Http_Error("not an http or https address: '" + url_text + "'");

    // Declared before the manager, which owns the reply: the reply's handlers use them, so they
    // must outlive it.
    QByteArray body;
    bool timed_out = false;
    bool too_large = false;
    QEventLoop loop;

    QNetworkAccessManager manager;
    // The page server and the demo live on this machine: a proxy from the environment must not
    // take loopback fetches elsewhere.
    manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // An https page may move to another https address, and http may move up to https, never
    // down: the page must not silently start travelling in the clear.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(10);
    // The body as the server sent it: Qt would otherwise ask for gzip and inflate it, and its
    // inflater's own safety limit reports a large page as a content error under status 200.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = manager.get(request);

    auto give_up_if_too_large = [&](qint64 size) {
        if (size > static_cast<qint64>(max_bytes) && !too_large) {
            too_large = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            give_up_if_too_large(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        give_up_if_too_large(body.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // Qt's own transfer timeout restarts with every byte, so a server sending one byte a second
    // could hold the fetcher for ever. This limit covers the whole exchange.
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % late, half a second on this limit.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    deadline.start(limit);

    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (!reply->isFinished()) {
        // The application is quitting (the window was closed during the fetch).
        reply->abort();
        throw Http_Error("fetch interrupted: " + url_text);
    }
    if (timed_out)
        throw Http_Error("timed out: no complete answer within " +
                         (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                                    : std::to_string(limit.count()) + " ms") +
                         " from " + url_text);
    if (too_large)
        throw Http_Error("too large: the answer is over " + std::to_string(max_bytes) +
                         " bytes: " + url_text);

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error != QNetworkReply::NoError && !(status >= 400 && Is_Http_Status_Error(error)))
        throw Http_Error(Failure_Reason(*reply, url));

    body += reply->readAll();
    if (body.size() > static_cast<qint64>(max_bytes))
        throw Http_Error("too large: the answer is over " + std::to_string(max_bytes) +
                         " bytes: " + url_text);
    return Http_Answer(
        body.toStdString(), status,
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString());
}

} // namespace tazel
