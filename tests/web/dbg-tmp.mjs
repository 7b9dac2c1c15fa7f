import {launch, serve} from './browser.mjs';
const server = await serve('/work/wt/engines/build-web');
const b = await launch();
const page = await b.newPage();
await page.goto(server.url + '?variant=single');
await page.setViewport({width: 1280, height: 1024});
await page.waitForFunction(() => window.quarvel && quarvel.ready());
console.log(await page.$eval('#monitor', (c) => [devicePixelRatio, innerWidth, innerHeight, c.width, c.height, c.getBoundingClientRect().width * devicePixelRatio]));
await b.close(); await server.close();
