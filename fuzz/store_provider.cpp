// The sign-in provider's token and user-info answers.
#include "fuzz/input.hpp"
#include "zvk_store/oauth/provider.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = zvk_fuzz::text_of({data, size});
    // Built once and shared by all inputs, hence const.
    static const zvk_store::OAuthSettings settings;
    (void)zvk_store::oauth::read_access_token(text);
    (void)zvk_store::oauth::read_user(text, settings);
    // A copy can be changed without touching the shared settings.
    zvk_store::OAuthSettings whole = settings;
    // The template is the placeholder alone, unlike the default used in the first read.
    whole.avatar_url = "{avatar}";
    (void)zvk_store::oauth::read_user(text, whole);
    (void)zvk_store::oauth::clean_text(text, 64);
    return 0;
}
