// The page's audio thread: plays the blocks of the game's samples (44,100
// a second) that sound.js posts, at the device's own rate. Where the
// context runs at 44,100 (it asks to), each sample goes out as it is; at
// another rate, linearly between neighbours. A block late is silence, not a
// wait.
class RollawaySound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.blocks = [];
    this.block = null;
    this.at = 0;
    this.step = options.processorOptions.rate / sampleRate;
    this.a = 0;
    this.b = 0;
    this.frac = 0;
    this.port.onmessage = event => {
      // Past half a second queued (a stalled thread): the oldest go.
      if (this.blocks.length > 60)
        this.blocks.shift();
      this.blocks.push(event.data);
    };
  }

  take() {
    while (!this.block || this.at >= this.block.length) {
      if (!this.blocks.length)
        return 0;
      this.block = this.blocks.shift();
      this.at = 0;
    }
    return this.block[this.at++];
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) {
      out[i] = (this.a + (this.b - this.a) * this.frac) / 32768;
      this.frac += this.step;
      while (this.frac >= 1) {
        this.frac -= 1;
        this.a = this.b;
        this.b = this.take();
      }
    }
    return true;
  }
}
registerProcessor('rollaway-sound', RollawaySound);
