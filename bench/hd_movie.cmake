zvk_bench(hd_movie_bench SOURCES hd_movie.cpp DEPS zvk_video)
