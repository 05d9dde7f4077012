zvk_fuzz(semver DEPS semver)
