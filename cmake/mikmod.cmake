# libmikmod for the handheld, compiled from its source (ORV_MIKMOD_SOURCE:
# Debian's source package, fetched and unpacked by the Makefile into
# build-arm/): the library core, the software mixer, the Impulse Tracker
# loader and the silent output, and for the handheld the Open Sound System
# output: all the programs register. No threads (the shell feeds the mixer
# from the frame loop; in the browser the page's audio callback does).
set(ORV_MIKMOD_SOURCE "" CACHE PATH "Unpacked libmikmod source (include/mikmod.h, playercode/, ...)")
if(NOT EXISTS ${ORV_MIKMOD_SOURCE}/include/mikmod.h)
  message(FATAL_ERROR "libmikmod's source is missing (ORV_MIKMOD_SOURCE=${ORV_MIKMOD_SOURCE}): make gpe and make web fetch it")
endif()
set(dir ${ORV_MIKMOD_SOURCE})
add_library(orv_mikmod STATIC
  ${dir}/mmio/mmalloc.c ${dir}/mmio/mmerror.c ${dir}/mmio/mmio.c
  ${dir}/playercode/mdriver.c ${dir}/playercode/mloader.c ${dir}/playercode/mlutil.c ${dir}/playercode/mplayer.c
  ${dir}/playercode/munitrk.c ${dir}/playercode/npertab.c ${dir}/playercode/sloader.c ${dir}/playercode/virtch.c
  ${dir}/playercode/virtch_common.c
  ${dir}/depackers/mmcmp.c ${dir}/depackers/pp20.c ${dir}/depackers/s404.c ${dir}/depackers/xpk.c
  ${dir}/posix/strcasecmp.c ${dir}/loaders/load_it.c ${dir}/drivers/drv_nos.c)
target_include_directories(orv_mikmod PUBLIC ${dir}/include)
target_compile_definitions(orv_mikmod PRIVATE MIKMOD_BUILD NO_HQMIXER HAVE_FCNTL_H HAVE_UNISTD_H HAVE_LIMITS_H)
if(ORV_TARGET STREQUAL handheld)
  target_sources(orv_mikmod PRIVATE ${dir}/drivers/drv_oss.c)
  target_compile_definitions(orv_mikmod PRIVATE DRV_OSS HAVE_SYS_IOCTL_H HAVE_SYS_SOUNDCARD_H)
endif()
target_compile_definitions(orv_mikmod PUBLIC MIKMOD_STATIC)
target_compile_options(orv_mikmod PRIVATE -O2 -w)
