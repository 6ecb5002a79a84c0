#pragma once
// libcurl's multi interface as a benchmark's peer: one multi handle of a few connections that
// runs the easy handles added to it (their options set by the caller) until a count of them has
// finished. curl_global_init is the program's.
#include <curl/curl.h>

namespace qorbench {

class CurlMulti {
public:
    explicit CurlMulti(long connections) : m_multi(curl_multi_init())
    {
        curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
    }
    ~CurlMulti() { curl_multi_cleanup(m_multi); }
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    void Add(CURL* easy) { curl_multi_add_handle(m_multi, easy); }

    // Drives the transfers until count of them have finished. Each finished handle is taken out
    // of the multi handle and given to finished(easy, ok), which may add the next one. Answers
    // how many failed.
    template <class F> int RunUntil(int count, F&& finished)
    {
        int done = 0, failed = 0;
        while (done < count) {
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(m_multi, &left)) {
                if (m->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = m->easy_handle;
                const bool ok = m->data.result == CURLE_OK;
                curl_multi_remove_handle(m_multi, easy);
                failed += !ok;
                ++done;
                finished(easy, ok);
            }
            if (done < count)
                curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
        }
        return failed;
    }

private:
    CURLM* m_multi;
};

} // namespace qorbench
