zvk_bench(fe_particles_bench SOURCES fe_particles.cpp DEPS zvk_vrell zvk_testing)
