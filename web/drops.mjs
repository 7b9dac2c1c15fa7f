// Files dropped anywhere on the page.
import {upload} from './drive-list.mjs';
import {chooseImage, toolsStatus} from './tools-form.mjs';

// A PNG or JPEG goes to frompng (its row takes its own drops); any other file
// goes to drive C: (a picture file, the slide files), as an upload.
const isImage = (f) => /^image\/(png|jpeg)$/.test(f.type) || /\.(png|jpe?g|jfif)$/i.test(f.name);
document.addEventListener('dragover', (e) => {
  if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
});
document.addEventListener('drop', async (e) => {
  if (e.defaultPrevented || !e.dataTransfer || e.dataTransfer.files.length === 0) return;
  e.preventDefault();
  const files = [...e.dataTransfer.files];
  const image = files.find(isImage);
  const rest = files.filter((f) => !isImage(f));
  if (image) {
    chooseImage(image);
    toolsStatus(`${image.name} chosen for frompng: Convert makes a picture file of it` +
      (files.filter(isImage).length > 1 ? ' (one image at a time: the others were left)' : ''));
    document.getElementById('frompng-form').scrollIntoView({block: 'nearest'});
  }
  if (rest.length) await upload(rest);
});
