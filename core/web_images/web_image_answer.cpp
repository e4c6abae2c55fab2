/*
 * Fetches an image and wraps it as JSON, with the bytes in base64 because a JSON string cannot
 * carry arbitrary binary data.
 */
#include "core/web_images/web_image_answer.h"

#include "core/support/base64.h"
#include "core/web_images/web_image_fetch.h"

namespace tamsu {

Result<Json> web_image_answer(std::string const& url) {
    auto const image = TRY(fetch_web_image({.url = url, .allowed_address = web_image_test_address()}));
    Json answer = Json::object();
    answer["contentType"] = image.content_type;
    answer["base64"] = encode_base64(image.bytes);
    return answer;
}

} // namespace tamsu
