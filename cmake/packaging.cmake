# Install rules and the Debian package (written next).
