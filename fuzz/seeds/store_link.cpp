/*
 * Gives four links and one return path as plain texts.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_link() {
    // In the first link, what stands before the @ is user info, so the host is elsewhere and not
    // 127.0.0.1.
    return text_seeds({
        {"local", "http://127.0.0.1:80@elsewhere/x"},
        {"onedrive", "https://1drv.ms/u/s!AbCdEf?e=x1"},
        {"sharepoint", "https://team.sharepoint.com/:u:/g/file?e=abc"},
        {"drive", "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOpQrS/view?usp=sharing"},
        {"return", "/signed-in?code=1&state=a+b%2B%C3%A9"},
    });
}

}  // namespace zvk_fuzz
