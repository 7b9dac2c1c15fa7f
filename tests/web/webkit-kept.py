#!/usr/bin/python3
# A WebKitGTK browser for WebKitWebDriver, as MiniBrowser --automation is,
# but keeping its website data (IndexedDB, localStorage, the service worker's
# caches) in a folder of its own across runs: MiniBrowser under automation
# keeps nothing. The folder: QUARVEL_WEBKIT_DATA (required).
import os
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2  # noqa: E402

if '--automation' not in sys.argv[1:]:
    sys.exit('webkit-kept.py runs under WebKitWebDriver only (--automation)')
folder = os.environ['QUARVEL_WEBKIT_DATA']
manager = WebKit2.WebsiteDataManager(base_data_directory=os.path.join(folder, 'data'),
                                     base_cache_directory=os.path.join(folder, 'cache'))
context = WebKit2.WebContext(website_data_manager=manager)
context.set_automation_allowed(True)
settings = WebKit2.Settings(enable_developer_extras=True, enable_fullscreen=True, enable_webaudio=True,
                            javascript_can_open_windows_automatically=True,
                            media_playback_requires_user_gesture=False)
windows = []


def closed(window):
    # The session's end closes every window: the browser ends with the last.
    windows.remove(window)
    if not windows:
        Gtk.main_quit()


def new_view(_session=None):
    view = WebKit2.WebView(web_context=context, settings=settings, is_controlled_by_automation=True)
    window = Gtk.Window()
    window.set_default_size(1024, 768)
    window.add(view)
    view.connect('close', lambda v: window.destroy())
    window.connect('destroy', closed)
    window.show_all()
    windows.append(window)
    return view


def started(_context, session):
    info = WebKit2.ApplicationInfo()
    info.set_name('webkit-kept')
    info.set_version(1, 0, 0)
    session.set_application_info(info)
    session.connect('create-web-view', new_view)


context.connect('automation-started', started)
Gtk.main()
