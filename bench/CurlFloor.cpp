/*
 * Times plain posts of envelopes over one libcurl handle. The constructor sets the options that
 * stay the same, Post adds the headers and body of each transfer and judges the answer gathered by
 * Collect, and CurlFloorSeconds posts a whole list through one handle under a clock.
 */
#include "CurlFloor.h"
#include <curl/curl.h>
#include <chrono>

namespace {
size_t Collect(char* Data, size_t Size, size_t Count, void* User)
{
    static_cast<QByteArray*>(User)->append(Data, qsizetype(Size * Count));
    // Any other count makes libcurl break off the transfer with a write error.
    return Size * Count;
}
}

TCurlFloor::TCurlFloor(const TEndpoint& Endpoint)
    : FEndpoint(Endpoint)
    , FUrl("https://" + Endpoint.Host + ':' + QByteArray::number(Endpoint.Port) + Endpoint.Path)
    , FCaBundle(Endpoint.CaBundle.toLocal8Bit())
    , FHandle(curl_easy_init())
{
    curl_easy_setopt(FHandle, CURLOPT_URL, FUrl.constData());
    curl_easy_setopt(FHandle, CURLOPT_CAINFO, FCaBundle.constData());
    curl_easy_setopt(FHandle, CURLOPT_PROXY, "");
    curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, &FAnswer);
}

TCurlFloor::~TCurlFloor()
{
    curl_easy_cleanup(FHandle);
}

bool TCurlFloor::Post(const QByteArray& Envelope)
{
    // The wire carries the program's header lines in its order: an empty
    // Host keeps libcurl's own out, an empty Expect its 100-continue.
    curl_slist* Headers = curl_slist_append(nullptr, "Host:");
    for (const QByteArray& L : SoapHeaderLines(FEndpoint, Envelope.size())) Headers = curl_slist_append(Headers, L.constData());
    Headers = curl_slist_append(Headers, "Expect:");
    // Collect only appends, so the previous answer's result code would otherwise still be found
    // below.
    FAnswer.clear();
    curl_easy_setopt(FHandle, CURLOPT_HTTPHEADER, Headers);
    // libcurl does not copy the body here; Envelope must stay unchanged until the transfer ends.
    curl_easy_setopt(FHandle, CURLOPT_POSTFIELDS, Envelope.constData());
    curl_easy_setopt(FHandle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Envelope.size()));
    const CURLcode Rc = curl_easy_perform(FHandle);
    long Code = 0;
    curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &Code);
    // The handle keeps no pointer into the list past the transfer.
    curl_easy_setopt(FHandle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(Headers);
    return Rc == CURLE_OK && Code == 200 && FAnswer.contains("<ResultCode>0</ResultCode>");
}

double CurlFloorSeconds(const TEndpoint& Endpoint, const QList<QByteArray>& Envelopes)
{
    TCurlFloor Floor(Endpoint);
    bool Ok = true;
    const auto T0 = std::chrono::steady_clock::now();
    // Post stands before Ok so that the remaining envelopes are still sent after a failure.
    for (const QByteArray& Envelope : Envelopes) Ok = Floor.Post(Envelope) && Ok;
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    return Ok ? Wall : -1;
}
