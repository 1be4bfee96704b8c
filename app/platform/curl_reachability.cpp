/*
 * Checks whether an address answers by fetching it once with libcurl and throwing the body away.
 * Each object sets up libcurl's global state for its lifetime. Each probe builds its own handle
 * and header list and frees them before returning. Only a transfer that ends in CURLE_OK counts as
 * reachable.
 */
#include "platform/curl_reachability.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>

namespace tramor::platform {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTimeoutSeconds = 20;

// The body is not wanted: the address answered once its headers came.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    // Returning less than size * count makes libcurl abort the transfer with a write error, so the
    // whole chunk is claimed even though nothing is kept.
    return size * count;
}

}  // namespace

CurlReachability::CurlReachability() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlReachability::~CurlReachability() {
    curl_global_cleanup();
}

bool CurlReachability::probe(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "SP_InetStatus/1.0");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Timeouts then work without libcurl raising signals, which matters when probes run off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    const CURLcode result = curl_easy_perform(curl);
    if (std::getenv("TRAMOR_DEBUG") != nullptr) {
        // The address is printed as an argument, never as a format.
        std::fprintf(stderr, "probe %s: %s\n", url.c_str(), curl_easy_strerror(result));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

}  // namespace tramor::platform
