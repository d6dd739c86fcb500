# Empty custom commands generated dependencies file for vk_debian_docs.
# This may be replaced when dependencies are built.
