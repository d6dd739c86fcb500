# Empty dependencies file for vkcore.
# This may be replaced when dependencies are built.
