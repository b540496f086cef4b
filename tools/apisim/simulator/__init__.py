# SPDX-License-Identifier: MIT
"""The local API simulator: one HTTP server, a control interface and one module per flavour."""
