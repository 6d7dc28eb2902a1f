// The screen for assistive technology: each screen the program draws is offered as its
// text rows in a live region, once per screen update, and the input is labelled with
// what is asked.
export function createReader(region) {
  let last = '';
  function screenShown(rows) {
    const text = rows.join('\n');
    if (text === last) {
      return;
    }
    last = text;
    region.replaceChildren(...rows.map((row) => {
      const p = document.createElement('p');
      p.textContent = row;
      return p;
    }));
  }
  function reset() {
    last = '';
    region.replaceChildren();
  }
  return { screenShown, reset, get text() { return last; } };
}
