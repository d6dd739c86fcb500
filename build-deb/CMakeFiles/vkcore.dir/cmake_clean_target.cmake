file(REMOVE_RECURSE
  "libvkcore.a"
)
