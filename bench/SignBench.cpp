// SPDX-License-Identifier: MIT
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Signing a home-timeline request with a token pair and a since_id, as every poll does.
int main()
{
    // Done once before the first signing and outside the timed loop.
    InitOAuthLibrary();
    const std::string consumerKey = "ckey0123456789abcdefgh";
    const std::string consumerSecret = "csecret0123456789abcdefghijklmnopqrstuvw";
    const std::string url = Endpoints::HomeTimeline("http://127.0.0.1:8080/1");
    const std::vector<std::string> params = { "since_id=123456789012345678" };

    constexpr int Iterations = 20000;
    // The summed lengths keep every signed URL in use, so the loop cannot be optimised away.
    std::size_t totalLength = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Iterations; ++i) {
        totalLength += MakeSignedUrl(consumerKey, consumerSecret, url, params,
            "12345-tokentokentokentokentokentoken", "tokensecret")
                           .size();
    }
    // Taken before the check and the printing, so only signing is timed.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Empty results throughout would mean nothing was signed, so no rate is printed and the run
    // fails.
    if (totalLength == 0)
        return 1;
    std::printf("sign_per_s: %.0f 1/s\n", Iterations / elapsed.count());
    return 0;
}
