// 첫 스크립트: 출력창에 인사말과 지금 시각을 씁니다 (시각은 녹색).
plug_zentrava = {

  name : '인사',
  description : '출력창에 인사말을 씁니다.',

  init: function (jsblog) {
    document.writeln('안녕하세요.');
    document.writeln('지금 시각: ' + myutil.now(), 2);
    return;
  },

};
