# Writes the service worker for the site: cmake -DSITE=... -DTEMPLATE=... -DOUTPUT=...
# -DFILES=a;b;c -P service-worker.cmake. The version is a hash of every file it caches,
# so that any change of the site is a new version.
set(joined "")
set(listed "'./'")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND joined "${name}:${hash}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 VERSION "${joined}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(FILES ${listed})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
